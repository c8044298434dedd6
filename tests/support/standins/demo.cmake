# kal-demo-checkout <folder>: lays out the demo checkout that scripts/run.sh opens when no real
# checkout is present: a prepared game whose runner is the stand-in game.
add_executable(kal-demo-checkout ${CMAKE_CURRENT_LIST_DIR}/demo_checkout.cpp)
target_link_libraries(kal-demo-checkout PRIVATE kal_test_support)
