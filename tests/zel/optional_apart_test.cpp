#include <gtest/gtest.h>

#include <optional>

#include "zel/statement/models.h"

using zel::models::Box;
using zel::models::OptionalApart;

// A value held apart behaves as a std::optional member would: copies are
// their own, absent equals absent only, and it reads back as an optional.
TEST(OptionalApart, CopiesAndComparesAsAnOptional) {
  OptionalApart<Box> box = Box{1, 2, 3, 4};
  OptionalApart<Box> copy = box;
  copy->top = 20;
  EXPECT_EQ(box->top, 2);
  EXPECT_FALSE(box == copy);
  copy = box;
  EXPECT_TRUE(box == copy);

  const OptionalApart<Box> none;
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(none == OptionalApart<Box>(std::nullopt));
  EXPECT_FALSE(none == box);
  EXPECT_FALSE(none == (Box{}));

  const std::optional<Box> back = box;
  EXPECT_EQ(back, (Box{1, 2, 3, 4}));
  EXPECT_EQ(std::optional<Box>(none), std::nullopt);
  box = std::optional<Box>();
  EXPECT_FALSE(box);
}
