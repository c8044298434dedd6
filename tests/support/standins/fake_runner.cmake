# kal-fake-runner: the game's stand-in runner, scripted through its environment
# (see the comment at the top of fake_runner.cpp for the command language).
add_executable(kal-fake-runner ${CMAKE_CURRENT_LIST_DIR}/fake_runner.cpp)
set_target_properties(kal-fake-runner PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
