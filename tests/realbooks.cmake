pagolin_add_test(test_real_books SOURCES test_real_books.cpp TestBooks.h TestPictures.h EngineTestMain.h
                 LIBS pagolin_shell)
# Pages as the reader shows them: whole lines, margins, one or two pages, --render.
pagolin_add_test(test_page_layout SOURCES test_page_layout.cpp TestBooks.h TestPictures.h ReaderWindow.h
                 PageChecks.h EngineTestMain.h LIBS pagolin_shell)
add_dependencies(test_page_layout pagolin)
# Pages of documents written vertically, and rows of pictures too wide for a page.
pagolin_add_test(test_vertical_pages SOURCES test_vertical_pages.cpp TestBooks.h TestPictures.h
                 ReaderWindow.h PageChecks.h EngineTestMain.h LIBS pagolin_shell)
