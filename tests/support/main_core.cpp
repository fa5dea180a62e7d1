#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of the code below the windows still post Qt events, so they run with
// an event loop object but need no display.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
