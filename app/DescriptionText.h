#pragma once

#include <QString>

/// A book's description as text to read: a description written as HTML (tags, or escaped
/// characters such as "&amp;") loses its markup, its character references are resolved and its
/// paragraphs, list items and line breaks stay apart, a blank line between paragraphs. A
/// description without markup is returned as it is, its own line breaks kept.
QString descriptionText(const QString& description);
