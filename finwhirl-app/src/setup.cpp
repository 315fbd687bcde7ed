#include "finwhirl_app/setup.hpp"
