#pragma once

// What the approach listing asks of an SBAS record found through a
// continuation record: whether bit 7 of its header flags (a data block
// follows) is set. The SBAS record class implements it.
class ISbasBlockFlag {
public:
    virtual ~ISbasBlockFlag() = default;
    virtual bool HasBlock() const = 0;
};
