# The Debian package made from this build, checked file by file (packaging/check-package).
add_test(NAME test_package
         COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/check-package --build ${CMAKE_BINARY_DIR})
set_tests_properties(test_package PROPERTIES LABELS package TIMEOUT 600
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
