# kal-demo-game: the demo checkout's stand-in game with a small SDL2 window (see the comment at
# the top of demo_game.cpp). The tests keep the scriptable kal-fake-runner.
if(SDL2_FOUND)
    add_executable(kal-demo-game ${CMAKE_CURRENT_LIST_DIR}/demo_game.cpp)
    target_link_libraries(kal-demo-game PRIVATE SDL2::SDL2)
    set_target_properties(kal-demo-game PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endif()
