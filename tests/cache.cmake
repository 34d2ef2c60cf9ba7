# The cache of page tables: the file format and its checks, the viewer's use of it and the
# --paginate options.
pagolin_add_test(test_page_cache SOURCES test_page_cache.cpp TestBooks.h ReaderWindow.h EngineTestMain.h
                 LIBS pagolin_shell)
add_dependencies(test_page_cache pagolin)
