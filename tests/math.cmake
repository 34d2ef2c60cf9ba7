# Mathematics drawn in the view and in the pages that count.
pagolin_add_test(test_math SOURCES test_math.cpp TestBooks.h ReaderWindow.h EngineTestMain.h
                 LIBS pagolin_shell)
