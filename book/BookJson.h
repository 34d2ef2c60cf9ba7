#pragma once

#include "util/OrderedJson.h"

class Book;

/// The book's metadata as a JSON object (title, creator, language, description, publisher,
/// rights, identifier).
OrderedJson metadataJson(const Book& book);
/// The entry list in order, each entry with its six fields.
OrderedJson entriesJson(const Book& book);
/// The table of contents: each node with its text, the index of its entry (null for none) and
/// its children.
OrderedJson tocJson(const Book& book);
