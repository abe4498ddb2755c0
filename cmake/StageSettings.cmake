# Stages the default server.ini into the game directory only when the game
# directory has none: the staged file is the one a user edits, and a rebuild
# keeps the edit. Run as: cmake -DFROM=<default> -DTO=<staged> -P StageSettings.cmake
if(NOT EXISTS "${TO}")
  file(COPY_FILE "${FROM}" "${TO}")
endif()
