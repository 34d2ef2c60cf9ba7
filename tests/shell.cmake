pagolin_add_test(test_main_window SOURCES test_main_window.cpp TestBooks.h EngineTestMain.h
                 LIBS pagolin_shell)
