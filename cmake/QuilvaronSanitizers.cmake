# QUILVARON_SANITIZE=address builds everything with AddressSanitizer, its leak
# checker and UndefinedBehaviorSanitizer; =thread with ThreadSanitizer.
if(QUILVARON_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILVARON_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUILVARON_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUILVARON_SANITIZE must be empty, 'address' or 'thread', not '${QUILVARON_SANITIZE}'")
endif()

# Every executable adds this source in a sanitiser build: what the sanitisers
# must not report about the system's libraries.
if(QUILVARON_SANITIZE)
  set(QUILVARON_SANITIZER_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/SanitizerSuppressions.cpp)
endif()
