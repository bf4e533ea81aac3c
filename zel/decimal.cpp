#include "zel/decimal.h"
