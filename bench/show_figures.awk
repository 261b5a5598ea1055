# The figures of a show run (bench/show_run.sh, bench/show_run_wine.sh) from its frame log and its
# CPU samples. Variables: start (ns since the epoch), peak_kb,
# duration, screen, monitors, and server, the name of a third process sampled beside the show
# and the X server (Wine's wineserver), empty for none; compositor, the Wayland compositor that
# took the frames instead of an X server (empty for Xvfb).
#   awk -f show_figures.awk -v ... FRAME_LOG SAMPLES
# A sample line: "<ns> <show CPU ns> <X server CPU ns> [<third process CPU ns>]".
function median(a, n,    i, j, t) {
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  if (n == 0) return -1
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
FNR == 1 { file++ }
{ sub(/\r$/, "") }  # the Windows program writes its log as text: CR LF
file == 1 {  # the frame log: transitions are from a page shown to the transition finished
  t = $1 / 1e9
  # a page's way from its tick (the view sent to it) to its first frame; the blank page's is start-up
  if ($2 == "navigated") { n_nav++; nav_at = n_nav > 1 ? t : "" }
  else if ($2 == "paint" && nav_at != "") { n_way++; way[n_way] = (t - nav_at) * 1000; nav_at = "" }
  if ($2 == "shown") { if (first_shown == "") first_shown = t; open_at = t }
  else if ($2 == "finished" && open_at != "") { n_tr++; tr_from[n_tr] = open_at; tr_to[n_tr] = t; open_at = "" }
  else if ($2 == "paint") { n_paint++; paint[n_paint] = t; if (first_shown != "" && first_paint == "") first_paint = t }
  else if ($2 == "mirror") { m = $3; if (m > n_mirrors) n_mirrors = m; n_mp[m]++; mpaint[m, n_mp[m]] = t }
  next
}
{  # CPU samples
  n_s++; st[n_s] = $1 / 1e9; sc[n_s] = $2 / 1e9; xc[n_s] = $3 / 1e9; wc[n_s] = $4 / 1e9
}
END {
  # Frames per second of each transition.
  for (i = 1; i <= n_tr; i++) {
    frames = 0
    for (k = 1; k <= n_paint; k++) if (paint[k] > tr_from[i] && paint[k] <= tr_to[i]) frames++
    fps[i] = frames / (tr_to[i] - tr_from[i]); fps_copy[i] = fps[i]
  }
  # CPU share of each 100 ms step, by where the step lies. Start-up (to half a second after the
  # blank page) counts for neither.
  settle = first_paint + 0.5
  for (i = 2; i <= n_s; i++) {
    a = st[i - 1]; b = st[i]; if (a < settle) continue
    during = 0; near = 0
    for (j = 1; j <= n_tr; j++) {
      if (a < tr_to[j] && b > tr_from[j]) during = 1
      # a step that touches a transition edge (navigation, last frames) is left out of both
      if ((a < tr_from[j] && b > tr_from[j]) || (a < tr_to[j] && b > tr_to[j])) near = 1
    }
    if (open_at != "" && b > open_at) during = 1
    if (near) continue
    share = (sc[i] - sc[i - 1]) / (b - a) * 100
    if (during) { n_in++; in_share[n_in] = share; in_cpu += sc[i] - sc[i - 1]; in_time += b - a; in_x += xc[i] - xc[i - 1]; in_w += wc[i] - wc[i - 1] }
    else { n_out++; out_share[n_out] = share; out_cpu += sc[i] - sc[i - 1]; out_time += b - a; out_x += xc[i] - xc[i - 1]; out_w += wc[i] - wc[i - 1] }
  }
  display = compositor == "" ? "X server" : compositor
  printf "show on %s %s, %d monitor(s), %d s, %d transitions\n", compositor == "" ? "Xvfb" : "headless " compositor, screen, monitors, duration, n_tr
  printf "time from start to the blank page on the screen: %.0f ms\n", (first_paint - start / 1e9) * 1000
  out_mean = -1; if (out_time > 0) out_mean = out_cpu / out_time * 100
  in_mean = -1; if (in_time > 0) in_mean = in_cpu / in_time * 100
  printf "CPU between transitions: %.2f %% of one core (mean over %.1f s; median of 100 ms steps %.1f %%)\n", out_mean, out_time, median(out_share, n_out)
  printf "CPU during transitions:  %.1f %% of one core (mean over %.1f s; median of 100 ms steps %.1f %%)\n", in_mean, in_time, median(in_share, n_in)
  x_mean = -1; if (in_time > 0) x_mean = in_x / in_time * 100
  printf "%s CPU during transitions: %.1f %% of one core (mean over %.1f s)\n", display, x_mean, in_time
  xo_mean = -1; if (out_time > 0) xo_mean = out_x / out_time * 100
  printf "%s CPU between transitions: %.2f %% of one core (mean over %.1f s)\n", display, xo_mean, out_time
  if (server != "") {
    w_in = -1; if (in_time > 0) w_in = in_w / in_time * 100
    w_out = -1; if (out_time > 0) w_out = out_w / out_time * 100
    printf "%s CPU during transitions: %.1f %% of one core; between transitions: %.2f %%\n", server, w_in, w_out
  }
  printf "frames per second during transitions: median %.1f (per transition:", median(fps_copy, n_tr)
  for (i = 1; i <= n_tr; i++) printf " %.1f", fps[i]
  printf ")\n"
  # The mirrors, over the same transitions (each mirror starts its own within a frame or two).
  for (m = 1; m <= n_mirrors; m++) {
    for (i = 1; i <= n_tr; i++) {
      frames = 0
      for (k = 1; k <= n_mp[m]; k++) if (mpaint[m, k] > tr_from[i] && mpaint[m, k] <= tr_to[i]) frames++
      mfps[i] = frames / (tr_to[i] - tr_from[i]); mfps_copy[i] = mfps[i]
    }
    printf "frames per second during transitions, mirror %d: median %.1f (per transition:", m, median(mfps_copy, n_tr)
    for (i = 1; i <= n_tr; i++) printf " %.1f", mfps[i]
    printf ")\n"
  }
  if (n_way > 0) {
    for (i = 1; i <= n_way; i++) { way_copy[i] = way[i]; if (i == 1 || way[i] > way_max) way_max = way[i] }
    printf "from a page's tick to its first frame: median %.0f ms, at most %.0f ms (%d pages)\n", median(way_copy, n_way), way_max, n_way
  }
  printf "peak memory (VmHWM): %.1f MB\n", peak_kb / 1024
}
