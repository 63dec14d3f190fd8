// Reader of ".mqo" text models.
#include "kit/model.h"

bool ParseModel(const std::vector<unsigned char>&, Model*) { return false; }
