#pragma once

// The pause before the next automatic try of a page that failed to load: short at first, so
// a brief drop is over quickly, then doubling, so a long outage does not keep the machine and
// the server busy.
namespace korvalun::shell {

class RetryPause {
  public:
    static constexpr unsigned first_seconds = 2;
    static constexpr unsigned longest_seconds = 60;

    // The pause to wait now; each call doubles the next one, up to the longest.
    [[nodiscard]] unsigned next() {
        const unsigned now = m_next;
        m_next = now >= longest_seconds / 2 ? longest_seconds : now * 2;
        return now;
    }
    // After a load that worked: the next outage starts again with the short pause.
    void reset() { m_next = first_seconds; }

  private:
    unsigned m_next = first_seconds;
};

}  // namespace korvalun::shell
