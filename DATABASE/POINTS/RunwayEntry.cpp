/*
 * Checks runway definition fields and converts them between the form a user edits and the words a
 * runway descriptor stores. A designator needs normalizing before the validity test, which rejects
 * a lone digit. The heading and elevation helpers serve FillRunwayDescriptor, and RunwayFieldsOf
 * reverses the conversion.
 */
#include "DATABASE/POINTS/RunwayEntry.h"

#include <cmath>

#include "DATABASE/NAVDB/RunwayDescriptor.h"

namespace {
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

std::string NormalizeRunwayDesignator(const std::string& designator)
{
    // The letter keeps its case: "7l" gives "07l", which the validity test then refuses.
    if ((designator.size() == 1 && IsDigit(designator[0])) ||
        (designator.size() == 2 && IsDigit(designator[0]) && IsLetter(designator[1])))
        return "0" + designator;
    return designator;
}

bool IsValidRunwayDesignator(const std::string& designator)
{
    if (designator.size() == 1)
        return IsLetter(designator[0]);
    if (designator.size() != 2 && designator.size() != 3)
        return false;
    if (!IsDigit(designator[0]) || !IsDigit(designator[1]))
        return false;
    const int number = (designator[0] - '0') * 10 + (designator[1] - '0');
    if (number < 1 || number > 36)
        return false;
    return designator.size() == 2 || designator[2] == 'L' || designator[2] == 'C' || designator[2] == 'R';
}

std::uint16_t RunwayHeadingWord(double degrees)
{
    const double word = std::trunc(degrees / 360.0 * 65536.0);
    // Written so that NaN fails it as well; converting NaN to an integer would be undefined.
    // Negative headings wrap: -90 gives -16384, kept as 49152.
    if (!(word > -2147483648.0 && word < 2147483648.0))
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(word) & 0xFFFF);
}

double RunwayHeadingDegrees(std::uint16_t word)
{
    // One step of the word is about 0.0055 degrees, so tenths survive the round trip; the highest
    // words round up to 360.0.
    return std::round(word * 360.0 / 65536.0 * 10.0) / 10.0;
}

std::uint16_t RunwayElevationWord(int feet)
{
    return static_cast<std::uint16_t>((feet + 1500) & 0xFFFF);
}

void FillRunwayDescriptor(const SRunwayFields& fields, CRunwayDescriptor& desc)
{
    desc.SetLatitude(fields.lat);
    desc.SetLongitude(fields.lon);
    if (!fields.designator.empty())
        desc.SetDesignator(fields.designator);
    desc.SetElevationWord(RunwayElevationWord(fields.elevation));
    // The signed cast turns 270 degrees (49152) into -16384; RunwayFieldsOf casts back to unsigned
    // before converting.
    desc.SetHeadingWord(static_cast<std::int16_t>(RunwayHeadingWord(fields.heading)));
    desc.SetHeadingPresent(true);
    desc.SetLength(static_cast<std::uint16_t>(fields.length & 0xFFFF));
}

SRunwayFields RunwayFieldsOf(const CRunwayDescriptor& desc)
{
    SRunwayFields f;
    f.designator = desc.GetDesignatorText();
    desc.GetDbLat(f.lat);
    desc.GetDbLon(f.lon);
    f.elevation = static_cast<int>(desc.GetElevationWord()) - 1500;
    f.length = desc.GetLengthWord() == CRunwayDescriptor::kNoLength ? 0 : desc.GetLengthWord();
    f.heading = RunwayHeadingDegrees(static_cast<std::uint16_t>(desc.GetHeadingWord()));
    return f;
}
