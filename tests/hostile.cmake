# Hostile books: documents past the limits are refused, and every book ends in bounded time and
# memory.
pagolin_add_test(test_xml_limits SOURCES test_xml_limits.cpp TestBooks.h LIBS pagolin_core)
pagolin_add_test(test_hostile_books PROGRAM SOURCES test_hostile_books.cpp ChildRun.h TestBooks.h
                 LIBS pagolin_hostilebooks)
