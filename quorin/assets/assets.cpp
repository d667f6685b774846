// The accessors of assets.h are generated at build time (quorin_embed_text); nothing is hand-written.
#include "quorin/assets/assets.h"
