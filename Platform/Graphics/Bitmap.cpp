// Provisional: replaced by the real bitmap.
#include "Platform/Graphics/Bitmap.h"
