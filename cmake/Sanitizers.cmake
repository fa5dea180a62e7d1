if(NIVARO_SANITIZE AND NIVARO_TSAN)
  message(FATAL_ERROR "NIVARO_SANITIZE and NIVARO_TSAN exclude each other: "
                      "AddressSanitizer and ThreadSanitizer cannot share a process")
endif()

# float-cast-overflow is not part of GCC's "undefined": a double out of an
# integer's range turned into that integer is caught only when named.
if(NIVARO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# ThreadSanitizer: -O1 keeps the instrumented code fast enough for the GUI
# tests while the stacks stay readable.
if(NIVARO_TSAN)
  add_compile_options(-fsanitize=thread -O1 -g -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
