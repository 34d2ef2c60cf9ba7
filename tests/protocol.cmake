pagolin_add_test(test_scheme_protocol SOURCES test_scheme_protocol.cpp LIBS pagolin_core)
pagolin_add_test(test_content_resolver SOURCES test_content_resolver.cpp TestBooks.h
                 LIBS pagolin_core)
pagolin_add_test(test_book_scheme ENGINE SOURCES test_book_scheme.cpp TestBooks.h TestPictures.h
                 LIBS pagolin_engine Qt6::Gui Qt6::Network)
