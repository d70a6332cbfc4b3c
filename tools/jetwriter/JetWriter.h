#pragma once

// Everything needed to write Jet 4.0 databases: the table model, the writer and the description parser.
#include "tools/jetwriter/DescriptionParser.h"
#include "tools/jetwriter/Jet4Writer.h"
#include "tools/jetwriter/TableSpec.h"
