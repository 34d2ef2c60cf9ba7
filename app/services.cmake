# Shell services: recent files, the properties and About dialogs, mailing the book and the
# update check. The main window links them; each has its own test program.
add_library(pagolin_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.h
  ${CMAKE_CURRENT_LIST_DIR}/RecentFiles.cpp ${CMAKE_CURRENT_LIST_DIR}/RecentFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/Bookmarks.cpp ${CMAKE_CURRENT_LIST_DIR}/Bookmarks.h
  ${CMAKE_CURRENT_LIST_DIR}/BookmarkList.cpp ${CMAKE_CURRENT_LIST_DIR}/BookmarkList.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.h
  ${CMAKE_CURRENT_LIST_DIR}/PropertiesDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/PropertiesDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/DescriptionText.cpp ${CMAKE_CURRENT_LIST_DIR}/DescriptionText.h
  ${CMAKE_CURRENT_LIST_DIR}/WrappedText.cpp ${CMAKE_CURRENT_LIST_DIR}/WrappedText.h
  ${CMAKE_CURRENT_LIST_DIR}/AboutBox.cpp ${CMAKE_CURRENT_LIST_DIR}/AboutBox.h
  ${CMAKE_CURRENT_LIST_DIR}/FindDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/FindDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/MailSender.cpp ${CMAKE_CURRENT_LIST_DIR}/MailSender.h
  ${CMAKE_CURRENT_LIST_DIR}/Downloader.cpp ${CMAKE_CURRENT_LIST_DIR}/Downloader.h
  ${CMAKE_CURRENT_LIST_DIR}/VersionPage.cpp ${CMAKE_CURRENT_LIST_DIR}/VersionPage.h
  ${CMAKE_CURRENT_LIST_DIR}/SetupFile.cpp ${CMAKE_CURRENT_LIST_DIR}/SetupFile.h
  ${CMAKE_CURRENT_LIST_DIR}/UpdateChecker.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdateChecker.h)
target_link_libraries(pagolin_services PUBLIC pagolin_core pagolin_boxes Qt6::Widgets Qt6::Network)
# The version the About box shows and the update check compares with, as a decimal number.
target_compile_definitions(pagolin_services PRIVATE
  PAGOLIN_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
