// The video layer of the format: field periods of the frame-rate table, the picture header and
// picture coding extension against literal bytes, and the display and macroblock-row rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/PictureHeader.h"
#include "format/SequenceHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VideoFieldPeriod, FrameRateTableAndExtension)
{
    const int64_t expected[16] = {0, 562562, 562500, 540000, 450450, 450000, 270000, 225225, 225000,
                                  13500000, 13500000, 13500000, 13500000, 13500000, 13500000, 13500000};
    for (uint32_t code = 0; code < 16; ++code)
        EXPECT_EQ(Video::FieldPeriod(code, 0, 0), expected[code]) << code;
    EXPECT_EQ(Video::FieldPeriod(4, 1, 0), 1001 * (13500000 / 60000));
    EXPECT_EQ(Video::FieldPeriod(4, 0, 1), 2 * 450450);
}

TEST(PictureHeader, CodingTypeOfLiteralHeaders)
{
    // temporal_reference 5, picture_coding_type 2 (P), vbv_delay 0xFFFF
    const Bytes p = {0x00, 0x00, 0x01, 0x00, 0x01, 0x57, 0xFF, 0xF8};
    EXPECT_EQ(Video::ParsePictureCodingType(p), 2u);
    // temporal_reference 0, type 1 (I)
    EXPECT_EQ(Video::ParsePictureCodingType(Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8}), 1u);
    EXPECT_FALSE(Video::ParsePictureCodingType(Bytes(p.begin(), p.end() - 1)));  // cut off
    EXPECT_FALSE(Video::ParsePictureCodingType(Bytes{0x00, 0x00, 0x01, 0xB3, 0x01, 0x57, 0xFF, 0xF8}));
}

TEST(PictureCodingExtension, StructureAndFieldFlagsOfLiteralExtensions)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
        bool field, topFieldFirst, repeatFirstField;
    };
    const Case cases[] = {
        // f_codes all 1, intra_dc_precision 0, frame picture, top field first, repeat first field
        {"frame, tff, rff", {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF3, 0xC2}, true, false, true, true},
        // top field picture, neither flag
        {"top field", {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF1, 0x40}, true, true, false, false},
        {"bottom field, rff", {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF2, 0x42}, true, true, false, true},
        {"sequence extension", {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01}, false, false, false, false},
        {"cut off", {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF3}, false, false, false, false},
    };
    for (const Case& c : cases) {
        const auto e = Video::ParsePictureCodingExtension(c.bytes);
        ASSERT_EQ(e.has_value(), c.valid) << c.name;
        if (!e)
            continue;
        EXPECT_EQ(e->IsFieldPicture(), c.field) << c.name;
        EXPECT_EQ(e->topFieldFirst, c.topFieldFirst) << c.name;
        EXPECT_EQ(e->repeatFirstField, c.repeatFirstField) << c.name;
    }
}

TEST(PictureDisplay, FieldsOfAFramePicture)
{
    EXPECT_EQ(Video::FrameFieldCount(false, false, false), 2);
    EXPECT_EQ(Video::FrameFieldCount(false, true, true), 3);
    EXPECT_EQ(Video::FrameFieldCount(false, true, false), 3);
    EXPECT_EQ(Video::FrameFieldCount(true, false, true), 2);
    EXPECT_EQ(Video::FrameFieldCount(true, true, false), 4);
    EXPECT_EQ(Video::FrameFieldCount(true, true, true), 6);
}

TEST(PictureSlices, MacroblockRowsAndSliceCodes)
{
    EXPECT_EQ(Video::MacroblockRows(480, false, false), 30u);
    EXPECT_EQ(Video::MacroblockRows(576, false, false), 36u);
    EXPECT_EQ(Video::MacroblockRows(240, false, false), 16u);  // interlaced frames pad to row pairs
    EXPECT_EQ(Video::MacroblockRows(240, true, false), 15u);
    EXPECT_EQ(Video::MacroblockRows(480, false, true), 15u);
    EXPECT_EQ(Video::MacroblockRows(288, true, false), 18u);
    EXPECT_FALSE(Video::IsSliceCode(0x100));
    EXPECT_TRUE(Video::IsSliceCode(0x101));
    EXPECT_TRUE(Video::IsSliceCode(0x1AF));
    EXPECT_FALSE(Video::IsSliceCode(0x1B2));
}

}  // namespace
