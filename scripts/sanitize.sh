#!/usr/bin/env bash
# Builds with the sanitisers and runs tests under them, each build in a folder
# of its own (CI runs this after scripts/test.sh):
#   address: AddressSanitizer and UndefinedBehaviorSanitizer, the whole suite
#            (build-asan/; the leak checker is off, see below);
#   thread:  ThreadSanitizer, the tests of the threaded audio path: the
#            modelled devices' IO thread, the sample ring, the DSP worker on
#            its thread, the capture callbacks, the published frame and the
#            sound-server back end against private servers (build-tsan/;
#            what it must not report about libpulse is in
#            tests/support/tsan.supp).
#   scripts/sanitize.sh [address|thread]...   (both when none is named)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
threaded='^(IOProcedureTest|SampleRing|DspWorker|PublishedFrame|CaptureCallback|CaptureEndToEnd|RealTimeCapture|SteadyStateAllocation|TapSource|SilentWorld|StreamBuffer|LevelFeed|SoundServer(Test|MicrophoneTest|AbsentTest|ChoiceTest|CaptureTest)\.)'

# Under the load of a sanitised build the private X server now and then
# refuses a test's connection ("could not connect to display"); a test that
# fails is run once more, so that only a failure that comes back counts.
retry='--repeat until-pass:2'

kinds=("$@")
((${#kinds[@]})) || kinds=(address thread)
for kind in "${kinds[@]}"; do
  case $kind in
    address)
      # The leak checker stays off here: the QML windows leave a few
      # allocations of a graphics library that is unloaded before the
      # checker looks, so they cannot be told apart by name.
      ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} QUILVARON_CTEST_ARGS="$retry" \
        "$here/scripts/test.sh" "$here/build-asan" -DQUILVARON_SANITIZE=address ;;
    thread)
      TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$here/tests/support/tsan.supp" \
        QUILVARON_CTEST_ARGS="$retry -R $threaded" "$here/scripts/test.sh" "$here/build-tsan" -DQUILVARON_SANITIZE=thread ;;
    *)
      echo "sanitize: no sanitiser build called '$kind' (address or thread)" >&2
      exit 2 ;;
  esac
done
