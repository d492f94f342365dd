// Decoding palette bitmaps to RGBA pixels: rows from the top, padding skipped, the bottom-left
// colour made transparent on request, and damaged input refused without reading past its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ResourceReader.h"
#include "vcl/DsgnIntf.h"

namespace {

using restest::Bytes;

std::vector<std::uint8_t> Rgba(std::initializer_list<std::uint32_t> Pixels, std::uint8_t Alpha) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t p : Pixels)
    out.insert(out.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p), Alpha});
  return out;
}

TEST(BitmapDecode, OddWidthBitmapFromAModuleDecodesTopRowFirst) {
  HMODULE m = LoadPackage(FAKE_PACKAGE);
  const Bytes b = restest::ResourceBytes(m, "TFAKEDBQUERY", RT_BITMAP);
  UnloadPackage(m);
  ASSERT_FALSE(b.empty());
  const TRgbaImage image = DecodeBitmap(b.data(), b.size());
  ASSERT_EQ(image.Width, 5);
  ASSERT_EQ(image.Height, 3);
  // RGBKW / .sdt. / .nYp. in the standard palette ('.' is olive).
  std::vector<std::uint8_t> expected;
  for (auto row : {Rgba({0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF}, 255),
                   Rgba({0x808000, 0xC0C0C0, 0x808080, 0x008080, 0x808000}, 255),
                   Rgba({0x808000, 0x000080, 0xFFFF00, 0x800080, 0x808000}, 255)})
    expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(image.Pixels, expected);

  const TRgbaImage clear = DecodeBitmap(b.data(), b.size(), true);
  std::vector<std::uint8_t> alpha;
  for (std::size_t i = 3; i < clear.Pixels.size(); i += 4) alpha.push_back(clear.Pixels[i]);
  EXPECT_THAT(alpha, ::testing::ElementsAre(255, 255, 255, 255, 255,  //
                                            0, 255, 255, 255, 0,      //
                                            0, 255, 255, 255, 0));
}

// A 1-bit, 2 x 2 bitmap with two colours: the header, two palette quads and two padded rows.
Bytes TwoByTwo(std::int32_t Height) {
  Bytes b;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(40);
  put32(2);
  put32(static_cast<std::uint32_t>(Height));
  b.insert(b.end(), {1, 0, 1, 0});  // planes, bits per pixel
  put32(0);
  put32(8);
  put32(0);
  put32(0);
  put32(2);
  put32(0);
  b.insert(b.end(), {0x00, 0x00, 0xFF, 0, 0xFF, 0x00, 0x00, 0});  // red, blue
  b.insert(b.end(), {0x80, 0, 0, 0, 0x40, 0, 0, 0});              // rows 10, 01 as stored
  return b;
}

TEST(BitmapDecode, StorageOrderFollowsTheSignOfTheHeight) {
  const Bytes bottomUp = TwoByTwo(2);
  const Bytes topDown = TwoByTwo(-2);
  const auto red = Rgba({0xFF0000}, 255), blue = Rgba({0x0000FF}, 255);
  auto pixels = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  EXPECT_EQ(DecodeBitmap(bottomUp.data(), bottomUp.size()).Pixels, pixels({red, blue, blue, red}));
  EXPECT_EQ(DecodeBitmap(topDown.data(), topDown.size()).Pixels, pixels({blue, red, red, blue}));
}

TEST(BitmapDecode, RefusesDamagedBitmaps) {
  struct Case {
    const char* What;
    std::size_t Offset;  // byte to change, or the size to cut to when Value < 0
    int Value;
  } cases[] = {
      {"cut inside the header", 20, -1},
      {"cut inside the palette", 44, -1},
      {"cut inside the pixels", 52, -1},
      {"header size beyond the data", 0, 200},
      {"header size too small", 0, 12},
      {"zero width", 4, 0},
      {"24 bits per pixel", 14, 24},
      {"compressed", 16, 1},
      {"two planes", 12, 2},
      {"more colours than the bits allow", 32, 3},
      {"width beyond any palette picture", 6, 0x7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bytes b = TwoByTwo(2);
    if (c.Value < 0)
      b.resize(c.Offset);
    else
      b[c.Offset] = static_cast<std::uint8_t>(c.Value);
    EXPECT_THROW(DecodeBitmap(b.data(), b.size()), EInvalidGraphic);
  }
  EXPECT_THROW(DecodeBitmap(nullptr, 100), EInvalidGraphic);
  // A colour index past a shortened palette.
  Bytes b = TwoByTwo(2);
  b[32] = 1;
  EXPECT_THROW(DecodeBitmap(b.data(), b.size()), EInvalidGraphic);
}

}  // namespace
