#include "finwhirl/profile.hpp"
