#!/usr/bin/perl
# encode_ucm.pl ENCODING NAME OUTPUT [--ascii]
#
# Writes to OUTPUT the ICU mapping table (.ucm, for makeconv) of Perl
# Encode's ENCODING under the converter name NAME.  Every byte sequence of one or two
# bytes that ENCODING decodes becomes a mapping; a sequence whose text
# encodes back to it is a round trip (|0), any other one decodes only (|3).
# Every code point that ENCODING encodes to a sequence that does not decode
# back to it encodes only (|1).  Sequences of several code points (Apple's
# transcoding hints, U+F860 to U+F87F) are kept as they are.
#
# --ascii: bytes 0x00 to 0x7F that ENCODING leaves unmapped are ASCII, both
# ways, and ASCII encodes to them.  Apple's Arabic table has right-to-left
# copies of the ASCII punctuation in the upper half; Perl keeps only the
# copies, and a table in which "a-b.txt" cannot be written with the ASCII
# hyphen and dot would be useless for names.
use strict;
use warnings;
use Encode ();

my ($encoding, $name, $output, @options) = @ARGV;
die "usage: $0 ENCODING NAME OUTPUT [--ascii]\n" unless defined $output;
my $ascii = grep { $_ eq '--ascii' } @options;
my $enc = Encode::find_encoding($encoding) or die "$0: Perl Encode has no $encoding\n";

# The text of a whole byte sequence, or undef when it is not one mapped
# sequence.  FB_QUIET leaves in its argument what it could not decode.
sub decoded {
    my ($bytes) = @_;
    my $text = $enc->decode($bytes, Encode::FB_QUIET);
    return length($text) && !length($bytes) ? $text : undef;
}

sub encoded {
    my ($text) = @_;
    my $bytes = $enc->encode($text, Encode::FB_QUIET);
    return length($bytes) && !length($text) ? $bytes : undef;
}

my (%to_unicode, %leads, %trails, %forced);
for my $b (0 .. 255) {
    my $text = decoded(chr $b);
    $to_unicode{ chr $b } = $text if defined $text;
}
for my $lead (0 .. 255) {
    next if exists $to_unicode{ chr $lead };
    for my $trail (0 .. 255) {
        my $seq = chr($lead) . chr($trail);
        my $text = decoded($seq);
        next unless defined $text;
        $to_unicode{$seq} = $text;
        $leads{$lead} = $trails{$trail} = 1;
    }
}
if ($ascii) {
    for my $b (0 .. 0x7F) {
        next if exists $to_unicode{ chr $b } || $leads{$b};
        $to_unicode{ chr $b } = chr $b;
        $forced{$b} = 1;
    }
}

# Perl's tables hold the Basic Multilingual Plane, but the scan costs
# little: every code point but the surrogates.
my %from_unicode;
for my $cp (0 .. 0x10FFFF) {
    next if $cp >= 0xD800 && $cp <= 0xDFFF;
    my $bytes = encoded(chr $cp);
    $from_unicode{$cp} = $bytes if defined $bytes;
}
$from_unicode{$_} = chr $_ for keys %forced;

sub ucm_text  { join '', map { sprintf '<U%04X>', ord } split //, $_[0] }
sub ucm_bytes { join '', map { sprintf '\x%02X', ord } split //, $_[0] }

my @lines;
while (my ($seq, $text) = each %to_unicode) {
    my $back = length($text) == 1 ? $from_unicode{ ord $text } : encoded($text);
    my $flag = defined $back && $back eq $seq ? 0 : 3;
    push @lines, [ $text, $seq, $flag ];
}
while (my ($cp, $seq) = each %from_unicode) {
    my $text = $to_unicode{$seq};
    push @lines, [ chr $cp, $seq, 1 ] unless defined $text && $text eq chr $cp;
}
@lines = sort { $a->[0] cmp $b->[0] or $a->[1] cmp $b->[1] } @lines;

# The byte ranges of a set, as the state table writes them ("40-7e").
sub ranges {
    my ($in, $suffix) = @_;
    my @out;
    my $b = 0;
    while ($b <= 255) {
        if (!$in->($b)) { ++$b; next; }
        my $first = $b;
        ++$b while $b + 1 <= 255 && $in->($b + 1);
        push @out, ($first == $b ? sprintf('%02x', $first) : sprintf('%02x-%02x', $first, $b)) . $suffix;
        ++$b;
    }
    return @out;
}

my $multibyte = %leads ? 1 : 0;
open(my $out, '>', $output) or die "$0: $output: $!\n";
select $out;
print "# $name: Perl Encode $Encode::VERSION $encoding, written by encode_ucm.pl",
    ($ascii ? " --ascii" : ""), ".\n";
printf "<code_set_name>               \"%s\"\n", $name;
print "<char_name_mask>              \"AXXXX\"\n";
printf "<mb_cur_max>                  %d\n", $multibyte ? 2 : 1;
print "<mb_cur_min>                  1\n";
printf "<uconv_class>                 \"%s\"\n", $multibyte ? 'MBCS' : 'SBCS';
print "<subchar>                     \\x3F\n";
print "<icu:charsetFamily>           \"ASCII\"\n";
if ($multibyte) {
    # State 0 reads one byte: a lead byte moves to state 1, any other byte
    # is a whole character (mapped or not).  State 1 takes the trail bytes
    # that some lead byte pairs with; any other byte there is illegal.
    print '<icu:state>                   ',
        join(', ', ranges(sub { !$leads{ $_[0] } }, ''), ranges(sub { $leads{ $_[0] } }, ':1')), "\n";
    print '<icu:state>                   ', join(', ', ranges(sub { $trails{ $_[0] } }, '')), "\n";
}
print "CHARMAP\n";
printf "%s %s |%d\n", ucm_text($_->[0]), ucm_bytes($_->[1]), $_->[2] for @lines;
print "END CHARMAP\n";
close($out) or die "$0: $output: $!\n";
