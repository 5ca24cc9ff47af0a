// Shared between the variant registry and variant preparation.
#pragma once

struct VariantSlot;

void variant_set_active(VariantSlot* slot);
void variant_set_active_profile(int profile);
