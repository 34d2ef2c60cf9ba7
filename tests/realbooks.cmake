pagolin_add_test(test_real_books SOURCES test_real_books.cpp TestBooks.h TestPictures.h EngineTestMain.h
                 LIBS pagolin_shell)
