#!/usr/bin/perl
# family-page.pl HEADER DATE [LINKDIR] > vexocore-FAMILY.3
#
# Writes the section 3 manual page of one public header: the header's
# opening comment, then every VLIBC_API declaration with the comment that
# stands before it, grouped under the header's "---- Title ----" headings.
# The page is made from the header at build time, so it cannot drift from
# what the library declares.  With LINKDIR, also writes there one page
# NAME.3 per declared name that sources the family page (".so"), so that
# "man NAME" finds it; links of this family to names it no longer declares
# are removed.
use strict;
use warnings;

my ($header, $date, $linkdir) = @ARGV;
die "usage: family-page.pl HEADER DATE [LINKDIR]\n" unless defined $date;
open(my $in, '<', $header) or die "$header: $!\n";
my $text = do { local $/; <$in> };
close $in;
(my $family = $header) =~ s{.*/}{};
$family =~ s/\.h$//;

# One ".so" page per name in dir; a page of this family for a name that is
# gone is removed, so that an install never carries a stale link.
sub write_links {
    my ($dir, $family, @names) = @_;
    my $link = ".so man3/vexocore-$family.3\n";
    my %named = map { $_ => 1 } @names;
    for my $old (glob "$dir/*.3") {
        (my $name = $old) =~ s{.*/(.*)\.3$}{$1};
        next if $named{$name};
        open(my $in, '<', $old) or next;
        my $body = do { local $/; <$in> };
        close $in;
        unlink $old or die "$old: $!\n" if $body eq $link;
    }
    for my $name (@names) {
        my $path = "$dir/$name.3";
        open(my $out, '>', "$path.tmp") or die "$path.tmp: $!\n";
        print $out $link;
        close $out or die "$path.tmp: $!\n";
        rename "$path.tmp", $path or die "$path: $!\n";
    }
}

# Text for a roff line: backslashes escaped, and no line may begin with a
# control character.
sub roff {
    my ($s) = @_;
    $s =~ s/\\/\\e/g;
    # A sentence starts a new line, as roff expects; an abbreviation's
    # period ends none.
    $s =~ s/\b(e\.g|i\.e|etc|vs)\.(?=\s)/$1.\\&/g;
    $s =~ s/([.!?]["')]*)[ \t]+(?=\S)/$1\n/g;
    $s =~ s/^([.'])/\\&$1/mg;
    return $s;
}

# The words of a block comment, with paragraphs split at empty lines.
sub comment_paragraphs {
    my ($c) = @_;
    $c =~ s{^/\*+}{};
    $c =~ s{\*+/$}{};
    my @lines = map { s/^\s*\* ?//r } split /\n/, $c;
    my @paras;
    my $cur = '';
    for my $l (@lines) {
        if ($l =~ /^\s*$/) {
            push @paras, $cur if $cur ne '';
            $cur = '';
        } else {
            $l =~ s/^\s+//;
            $l =~ s/\s+$//;
            # A word broken at a hyphen across lines is whole again.
            if ($cur =~ /[a-z]-$/ && $l =~ /^[a-z]/) {
                $cur .= $l;
            } else {
                $cur .= ($cur eq '' ? '' : "\n") . $l;
            }
        }
    }
    push @paras, $cur if $cur ne '';
    return @paras;
}

sub paragraphs_roff {
    return join(".Pp\n", map { roff($_) . "\n" } @_);
}

# Splits "int f(int a, void (*cb)(int))" at its top-level commas.
sub split_params {
    my ($p) = @_;
    my @out;
    my ($depth, $cur) = (0, '');
    for my $ch (split //, $p) {
        $depth++ if $ch eq '(';
        $depth-- if $ch eq ')';
        if ($ch eq ',' && $depth == 0) {
            push @out, $cur;
            $cur = '';
        } else {
            $cur .= $ch;
        }
    }
    push @out, $cur;
    return map { s/^\s+|\s+$//gr } @out;
}

my ($intro) = $text =~ m{\A\s*(/\*.*?\*/)}s;
my @intro = $intro ? comment_paragraphs($intro) : ();
# The name line: the opening sentence of the header.
my $summary = @intro ? $intro[0] =~ s/\s+/ /gr : "the $family functions";
$summary =~ s/\.(\s.*)?$//;

# Walk the header: comments, section headings and declarations in order.
my (@names, $synopsis, $description);
my $pending = '';
my $section_open = '';
$text =~ s{\A\s*/\*.*?\*/}{}s if $intro;
# Preprocessor lines, with their continuations, are no part of a declaration.
$text =~ s{^[ \t]*#(?:[^\n]*\\\n)*[^\n]*\n}{}mg;
while ($text =~ m{\G(.*?)(/\*.*?\*/|VLIBC_API\b[^;{}]*;)}gsc) {
    my ($between, $item) = ($1, $2);
    $pending = '' if $between =~ /\S/;
    if ($item =~ m{^/\*\s*-{4}\s*(.*?)\s*-*\s*\*/$}s) {
        $section_open = $1;
        $pending = '';
        next;
    }
    if ($item =~ m{^/\*}) {
        $pending = $item;
        next;
    }
    (my $decl = $item) =~ s/\s+/ /g;
    $decl =~ s/^VLIBC_API //;
    $decl =~ s/;$//;
    $decl =~ s/__attribute__\s*\(\((?:[^()]|\([^()]*\))*\)\)//g;
    $decl =~ s/\s+$//;
    my $entry;
    if ($decl =~ /^(.*?)\b([A-Za-z_]\w*)\s*\((.*)\)$/ && $1 !~ /\(\s*\*\s*$/) {
        my ($type, $name, $params) = ($1, $2, $3);
        $type =~ s/\s+$//;
        push @names, $name;
        my @p = split_params($params);
        $synopsis .= ".Ft " . roff($type) . "\n.Fn $name" .
            join('', map { ' "' . roff($_) . '"' } @p) . "\n";
        $entry = ".It Fn $name\n";
    } elsif ($decl =~ /([A-Za-z_]\w*)\s*(\[[^\]]*\])?\s*$/) {
        my $name = $1;
        push @names, $name;
        (my $vt = $decl) =~ s/^extern //;
        $synopsis .= ".Vt " . roff("extern $vt") . "\n";
        $entry = ".It Va $name\n";
    } else {
        die "$header: cannot read the name of: $decl\n";
    }
    if ($section_open ne '') {
        $description .= ".El\n" if defined $description && $description =~ /\.Bl -tag/;
        $description .= ".Ss " . roff($section_open) . "\n.Bl -tag -width Ds\n";
        $section_open = '';
    } elsif (!defined $description || $description !~ /\.Bl -tag/) {
        $description .= ".Bl -tag -width Ds\n";
    }
    my @paras = comment_paragraphs($pending);
    $description .= $entry;
    $description .= join(".Pp\n", map { roff($_) . "\n" } @paras) if @paras;
    $pending = '';
}
die "$header: no declarations\n" unless @names;
write_links($linkdir, $family, @names) if defined $linkdir;
$description .= ".El\n";

my $title = uc "vexocore-$family";
print <<"EOF";
.\\" Made by man/family-page.pl from include/vexocore/$family.h; edit the header.
.Dd $date
.Dt $title 3
.Os
.Sh NAME
EOF
print ".Nm $names[$_]" . ($_ < $#names ? " ,\n" : "\n") for 0 .. $#names;
print ".Nd " . roff($summary) . "\n";
print ".Sh LIBRARY\nlibvexocore (-lvexocore)\n.Sh SYNOPSIS\n.In vexocore/$family.h\n";
print $synopsis;
print ".Sh DESCRIPTION\n";
print paragraphs_roff(@intro);
print $description;
print <<"EOF";
.Sh SEE ALSO
.Xr vexocore 1 ,
.Xr vexocore.conf 5
EOF
