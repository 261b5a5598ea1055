# shellcheck shell=bash
# Sourced by the show runs: cpu_ns PID prints the nanoseconds that all threads of process PID have
# spent on a core (schedstat), far finer than the clock ticks of stat, which are a tenth of a
# 100 ms sample step.
cpu_ns() {
  local sum=0 task ns _
  for task in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null && sum=$((sum + ns))
  done
  echo "$sum"
}
