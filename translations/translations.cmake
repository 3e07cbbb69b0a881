# What the operator reads, in Russian and in English (the sources are Russian). The .qm files
# are built from the .ts files and embedded under :/i18n; `cmake --build build --target
# update_translations` brings the .ts files up to date with the sources. Every backend's
# sources are read, so the files are the same whichever platform updates them.
file(GLOB_RECURSE TELVOR_TRANSLATED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/../app/*.cpp ${CMAKE_CURRENT_LIST_DIR}/../app/*.h
  ${CMAKE_CURRENT_LIST_DIR}/../ui/*.cpp ${CMAKE_CURRENT_LIST_DIR}/../ui/*.h)
set(TELVOR_TS_FILES
  ${CMAKE_CURRENT_LIST_DIR}/telvor-quent_ru.ts
  ${CMAKE_CURRENT_LIST_DIR}/telvor-quent_en.ts)
set(TELVOR_LUPDATE_OPTIONS -source-language ru -no-obsolete -locations none)
qt_add_translations(telvor_app
  TS_FILES ${TELVOR_TS_FILES}
  SOURCES ${TELVOR_TRANSLATED_SOURCES}
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR}
  LUPDATE_OPTIONS ${TELVOR_LUPDATE_OPTIONS})
