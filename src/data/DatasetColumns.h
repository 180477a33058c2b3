#pragma once

// Internal to the data layer: how a dataset's rows are laid out, as the
// client library's message buffers.
#include "data/Dataset.h"

#include <vector>

namespace data {

struct Dataset::Column {
    QString name;
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

struct Dataset::Columns {
    std::vector<Column> list;
    unsigned rowLength = 0;
};

} // namespace data
