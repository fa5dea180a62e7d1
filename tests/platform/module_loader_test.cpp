/*
 * Loads the system's maths library by name, calls a function found in it, and checks that missing
 * or null inputs give null.
 */
#include "platform/module_loader.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleLoader, ResolvesByNameAndGivesNullForWhatIsMissing) {
  platform::ModuleHandle libm = platform::LoadModule("libm.so.6");
  ASSERT_NE(libm, nullptr);
  double (*cosine)(double) = nullptr;
  // The symbol carries no type, so the pointer's declared signature has to match the exported
  // function.
  platform::ResolveInto(libm, "cos", cosine);
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(platform::ResolveSymbol(libm, "no_such_export_here"), nullptr);

  EXPECT_EQ(platform::LoadModule("libdoes-not-exist.so.9"), nullptr);
  EXPECT_EQ(platform::LoadModule(nullptr), nullptr);
  EXPECT_EQ(platform::ResolveSymbol(nullptr, "cos"), nullptr);
  platform::FreeModule(nullptr);  // harmless
}

}  // namespace
