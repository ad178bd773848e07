#!/usr/bin/perl
# perl_decode.pl ENCODING [STEP]: prints Perl Encode's decoding of the byte
# sequences of ENCODING, one "BYTES<TAB>CODE POINTS" line (hex) each: every
# mapped single byte, and every STEP-th (default 1) mapped pair of bytes.
use strict;
use warnings;
use Encode ();

my ($encoding, $step) = @ARGV;
$step ||= 1;
my $enc = Encode::find_encoding($encoding) or die "no encoding $encoding\n";
my $pairs = 0;
for my $b (0 .. 255) {
    my @candidates = (chr $b);
    my $probe = chr $b;
    my $text = $enc->decode($probe, Encode::FB_QUIET);
    @candidates = map { chr($b) . chr($_) } 0 .. 255 unless length $text && !length $probe;
    for my $seq (@candidates) {
        my $rest = $seq;
        my $t = $enc->decode($rest, Encode::FB_QUIET);
        next unless length $t && !length $rest;
        next if length($seq) == 2 && $pairs++ % $step;
        printf "%s\t%s\n", join('', map { sprintf '%02X', ord } split //, $seq),
            join(' ', map { sprintf '%04X', ord } split //, $t);
    }
}
