// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatagramTransport.h"

namespace tolvex {

DatagramTransport::~DatagramTransport() = default;

} // namespace tolvex
