# The tool commands of velmora-cli (words, base), a library of their own so that tests link them
# without the command line's main. Included by cli/CMakeLists.txt.
find_package(nlohmann_json 3 REQUIRED)
add_library(velmora_toolcommands STATIC ${CMAKE_CURRENT_LIST_DIR}/toolcommands.h ${CMAKE_CURRENT_LIST_DIR}/toolcommands.cpp)
target_include_directories(velmora_toolcommands PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora_toolcommands PUBLIC velmora_baseconv velmora_wording velmora_eval
                      PRIVATE nlohmann_json::nlohmann_json)
