# kal-card-image: writes a PS2 memory card with saves of the game (for screenshots and manual
# checks of the Saves page); see card_image_tool.cpp.
add_executable(kal-card-image ${CMAKE_CURRENT_LIST_DIR}/card_image_tool.cpp ${CMAKE_CURRENT_LIST_DIR}/../card_image.cpp)
target_include_directories(kal-card-image PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
set_target_properties(kal-card-image PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
