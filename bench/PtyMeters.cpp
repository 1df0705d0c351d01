/*
 * Lays out simulated meters as ttyUSB nodes in a device tree, and lets a separate thread answer
 * for one of them.
 */
#include "PtyMeters.h"

#include <poll.h>

namespace tavrin {

PtyMeters::PtyMeters(int count) : m_tree(sim::SysfsTree::Create())
{
    for (int i = 0; m_tree && i < count; ++i) {
        sim::AdapterSetup adapter;
        adapter.serialNumber = sim::DefaultSerialNumber(static_cast<unsigned>(i + 1));
        auto meter = std::make_unique<sim::PtyMeter>(adapter.meter);
        if (!meter->Connect() ||
            !m_tree->Add(static_cast<unsigned>(i + 1), "ttyUSB" + std::to_string(i), adapter,
                         meter->DevicePath())) {
            // One failure drops the whole tree, so Ready() is false even if earlier meters
            // connected.
            m_tree.reset();
            return;
        }
        m_meters.push_back(std::move(meter));
    }
}

std::string PtyMeters::Node(int index) const
{
    return (m_tree->DevRoot() / ("ttyUSB" + std::to_string(index))).string();
}

AnsweringMeter::AnsweringMeter(sim::PtyMeter& meter)
    : m_thread([this, &meter] {
          while (!m_stop.load()) {
              pollfd entry{meter.Descriptor(), POLLIN, 0};
              // The 20 ms timeout makes the loop look at m_stop again on a silent line, so the
              // destructor's join is not held up.
              if (poll(&entry, 1, 20) > 0) {
                  meter.Serve();
              }
          }
      })
{}

AnsweringMeter::~AnsweringMeter()
{
    m_stop.store(true);
    m_thread.join();
}

}  // namespace tavrin
