if(NIVARO_SANITIZE AND NIVARO_TSAN)
  message(FATAL_ERROR "NIVARO_SANITIZE and NIVARO_TSAN exclude each other: "
                      "AddressSanitizer and ThreadSanitizer cannot share a process")
endif()

if(NIVARO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: -O1 keeps the instrumented code fast enough for the GUI
# tests while the stacks stay readable.
if(NIVARO_TSAN)
  add_compile_options(-fsanitize=thread -O1 -g -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
