# Shell services: recent files, dialogs, mail, update check.
pagolin_add_test(test_recent_files SOURCES test_recent_files.cpp LIBS pagolin_services)
pagolin_add_test(test_dialogs SOURCES test_dialogs.cpp TestBooks.h LIBS pagolin_services)
pagolin_add_test(test_mail SOURCES test_mail.cpp TestBooks.h LIBS pagolin_services)
pagolin_add_test(test_update_check SOURCES test_update_check.cpp LIBS pagolin_services)
pagolin_add_test(test_window_placement SOURCES test_window_placement.cpp LIBS pagolin_services)
pagolin_add_test(test_bookmarks SOURCES test_bookmarks.cpp LIBS pagolin_services)
