/*
 * Checks ResourceBytes against the picture files of the test support. The info picture and each
 * slide id from kFirstSlideId on must yield exactly its file's bytes. Ids outside that catalogue
 * must raise EResNotFound, with the id in its message.
 */
#include "pictures/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Errors.h"
#include "tests/support/PictureFiles.h"

namespace brelinde {
namespace {

using test_pictures::PictureFile;
using test_pictures::SlideName;

TEST(ResourceBytes, EveryIdYieldsTheWholeFileOfItsPicture) {
  std::vector<std::pair<int, std::string>> catalogue = {{kInfoPictureId, "info.jpg"}};
  for (int n = 0; n < kSlideCount; ++n) catalogue.emplace_back(kFirstSlideId + n, SlideName(n));
  for (const auto& [id, file] : catalogue) {
    SCOPED_TRACE(file);
    const auto bytes = ResourceBytes(id);
    const auto expected = PictureFile(file);
    // Sizes are compared first, so std::equal never reads past the end of expected.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()));
  }
}

TEST(ResourceBytes, AnIdOutsideTheCatalogueIsNotFound) {
  // 65646 is 110 beyond a 16-bit word: on Windows it must not pass for slide 0.
  for (int id : {-1, 0, 104, 106, 109, 134, 65535, 65646}) {
    try {
      ResourceBytes(id);
      ADD_FAILURE() << "id " << id << " was found";
    } catch (const EResNotFound& e) {
      EXPECT_EQ(std::string(e.what()), "Ressource " + std::to_string(id) + " wurde nicht gefunden");
    }
  }
}

}  // namespace
}  // namespace brelinde
