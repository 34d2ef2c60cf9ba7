#pragma once

#include <functional>

class BookViewer;
class BookSearch;

/// Steps of the command-line modes that follow the viewer: each calls `then` once the viewer
/// has got there, from the event loop, and never waits itself.

/// Once the book is counted and the view shows what was asked last.
void whenSettled(BookViewer& viewer, std::function<void()> then);
/// Once the view shows what was asked last (the first page of a book being opened); the count
/// may go on.
void whenShown(BookViewer& viewer, std::function<void()> then);
/// Once `search` has searched every document and the viewer has placed the pages of those with
/// hits.
void whenSearched(BookViewer& viewer, BookSearch& search, std::function<void()> then);
