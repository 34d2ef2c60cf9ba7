# Books whose documents are pages of a size of their own, and books read from right to left.
pagolin_add_test(test_rendition SOURCES test_rendition.cpp TestBooks.h LIBS pagolin_core)
pagolin_add_test(test_fixed_layout SOURCES test_fixed_layout.cpp TestBooks.h TestPictures.h
                 ReaderWindow.h EngineTestMain.h LIBS pagolin_shell)
