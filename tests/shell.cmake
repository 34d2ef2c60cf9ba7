pagolin_add_test(test_main_window SOURCES test_main_window.cpp TestBooks.h EngineTestMain.h
                 LIBS pagolin_shell)
pagolin_add_test(test_paging SOURCES test_paging.cpp TestBooks.h ReaderWindow.h EngineTestMain.h LIBS pagolin_shell)
pagolin_add_test(test_search SOURCES test_search.cpp TestBooks.h EngineTestMain.h LIBS pagolin_shell)
add_dependencies(test_search pagolin)
pagolin_add_test(test_resume SOURCES test_resume.cpp TestBooks.h EngineTestMain.h LIBS pagolin_shell)
pagolin_add_test(test_fast_paging SOURCES test_fast_paging.cpp TestBooks.h TestPictures.h ReaderWindow.h
                 EngineTestMain.h LIBS pagolin_shell)
pagolin_add_test(test_thumbnail PROGRAM SOURCES test_thumbnail.cpp TestBooks.h TestPictures.h ChildRun.h
                 LIBS pagolin_core Qt6::Gui)
pagolin_add_test(test_notes SOURCES test_notes.cpp TestBooks.h ReaderWindow.h EngineTestMain.h LIBS pagolin_shell)
pagolin_add_test(test_text_settings SOURCES test_text_settings.cpp TestBooks.h ReaderWindow.h EngineTestMain.h
                 LIBS pagolin_shell)
pagolin_add_test(test_bookmark_pages SOURCES test_bookmark_pages.cpp TestBooks.h ReaderWindow.h EngineTestMain.h
                 LIBS pagolin_shell)
