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
/// The hrefs of the documents of the reading order, in the order they are paged.
OrderedJson readingOrderJson(const Book& book);
/// The hrefs of the documents of the reading order that the archive does not hold.
OrderedJson missingJson(const Book& book);
/// The hrefs of the documents of the reading order laid out at a size of their own, one page
/// each.
OrderedJson fixedLayoutJson(const Book& book);
