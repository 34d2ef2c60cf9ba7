pagolin_add_test(test_util SOURCES test_util.cpp LIBS pagolin_core)
pagolin_add_test(test_archive SOURCES test_archive.cpp TestBooks.h LIBS pagolin_core)
pagolin_add_test(test_xmlpath SOURCES test_xmlpath.cpp LIBS pagolin_core)
pagolin_add_test(test_openbook SOURCES test_openbook.cpp TestBooks.h LIBS pagolin_core)
pagolin_add_test(test_info_command PROGRAM SOURCES test_info_command.cpp TestBooks.h
                 LIBS pagolin_core)
pagolin_add_test(test_page_table SOURCES test_page_table.cpp LIBS pagolin_core)
pagolin_add_test(test_encryption SOURCES test_encryption.cpp LIBS pagolin_core)
pagolin_add_test(test_document_text SOURCES test_document_text.cpp LIBS pagolin_core)
